#include "game/privacy/PopupPreparation.h"

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/App.h"
#include "engine/display/DisplayObjectContainer.h"
#include "engine/display/RenderContext.h"
#include "engine/display/Shape.h"
#include "engine/display/Stage.h"
#include "engine/display/VectorArt.h"
#include "engine/text/TextField.h"

namespace nimbleton {

namespace {

// One picture that drawing needs and that is not made yet.
struct Work {
    engine::VectorArtPtr art;  // with its step, or
    int step = 0;
    std::shared_ptr<engine::TextField> text;  // with the matrix it is drawn with
    engine::Matrix world;
};

// The walk of drawing (DisplayObjectContainer::render): the object itself, then its shown children.
// firstOnly stops at the first piece of work found.
void collect(engine::DisplayObject& obj, const engine::Matrix& world, std::vector<Work>& out,
             bool firstOnly) {
    if (auto* shape = dynamic_cast<engine::Shape*>(&obj); shape && shape->art) {
        const int step = engine::VectorArt::stepIndexOf(engine::RenderContext::rasterScale(world));
        if (!shape->art->readyToDraw(step)) out.push_back({shape->art, step, nullptr, world});
    } else if (auto* text = dynamic_cast<engine::TextField*>(&obj); text && !text->preparedFor(world)) {
        out.push_back({nullptr, 0, std::static_pointer_cast<engine::TextField>(text->self()), world});
    }
    auto* box = dynamic_cast<engine::DisplayObjectContainer*>(&obj);
    if (!box) return;
    for (const auto& child : box->children()) {
        if (firstOnly && !out.empty()) return;
        if (!child->visible || child->alpha <= 0) continue;
        collect(*child, world * child->localMatrix(), out, firstOnly);
    }
}

// Pictures up to this size are made whole in one slice, as drawing makes them (the same pixels to
// the last bit); larger ones in bands of rows.
constexpr long kWholePixels = 160 * 1000;

bool prepareArt(engine::VectorArt& art, int step, double budgetMs) {
    auto [w, h] = art.pixelSize(step);
    if (long(w) * long(h) > kWholePixels) return art.prepare(step, budgetMs);
    art.rasterAt(std::pow(2.0, step / 4.0));
    return true;
}

double msSince(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

bool PopupPreparation::pending(engine::DisplayObject& root, const engine::Matrix& world) {
    std::vector<Work> work;
    collect(root, world, work, true);
    return !work.empty();
}

bool PopupPreparation::slice(engine::DisplayObject& root, const engine::Matrix& world, double budgetMs) {
    const auto t0 = std::chrono::steady_clock::now();
    std::vector<Work> work;
    collect(root, world, work, false);
    // A picture drawn by two objects is listed twice; the second finds it made.
    for (std::size_t i = 0; i < work.size(); ++i) {
        for (bool first = true;; first = false) {
            const double left = budgetMs - msSince(t0);
            if (left <= 0 && !(first && i == 0)) return false;
            Work& w = work[i];
            const bool done = w.art ? prepareArt(*w.art, w.step, left) : w.text->prepareFor(w.world);
            if (done) break;
        }
    }
    return !pending(root, world);
}

engine::Matrix PopupPreparation::outputMatrix(const engine::DisplayObject& obj) {
    double sx = 1, sy = 1;
    if (auto* app = engine::App::current()) {
        sx = app->backend().outputWidth() / engine::Stage::DESIGN_WIDTH;
        sy = app->backend().outputHeight() / engine::Stage::DESIGN_HEIGHT;
    }
    return engine::Matrix::scale(sx, sy) * obj.concatenatedMatrix();
}

}  // namespace nimbleton
