/*
 * Prints one picture on one page and reports the outcome through a callback. The base part
 * flattens the raster onto white, hands it to start() and then asks poll() on each clock tick;
 * once poll() answers, the job is cleared before the callback runs. The CUPS part runs printNow()
 * on a worker thread, which opens the library, connects to the printer, picks PWG raster or JPEG,
 * creates a job and sends the page. Worker and frame loop share one Work object, in which the
 * result is written before the finished flag is set.
 */
#include "engine/device/Printer.h"

#include <cups/cups.h>
#include <cups/raster.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/LibraryLoad.h"
#include "engine/core/Log.h"
#include "engine/core/Run.h"
#include "engine/media/JpegEncoder.h"
#include "engine/time/Clock.h"

#ifndef NIMBLETON_PRINTER
#define NIMBLETON_PRINTER ""
#endif

// The functions of libcups a print uses.
// clang-format off
#define NIMBLETON_CUPS_FUNCTIONS(X) \
    X(cupsLastErrorString) \
    X(cupsFreeDestInfo) \
    X(httpClose) \
    X(cupsFreeDests) \
    X(cupsCheckDestSupported) \
    X(cupsFindDestSupported) \
    X(ippGetCount) \
    X(ippGetResolution) \
    X(cupsWriteRequestData) \
    X(pwgMediaForPWG) \
    X(pwgMediaForSize) \
    X(cupsRasterInitPWGHeader) \
    X(cupsRasterErrorString) \
    X(cupsRasterOpenIO) \
    X(cupsRasterWriteHeader2) \
    X(cupsRasterWritePixels) \
    X(cupsRasterClose) \
    X(cupsSetServer) \
    X(cupsGetDestWithURI) \
    X(cupsGetNamedDest) \
    X(cupsConnectDest) \
    X(httpSetTimeout) \
    X(cupsCopyDestInfo) \
    X(cupsGetDestMediaDefault) \
    X(cupsCreateDestJob) \
    X(cupsStartDestDocument) \
    X(cupsFinishDestDocument)
// clang-format on

namespace engine {

namespace {

// libcups is opened when a picture is first printed, on the print job's thread: a start never waits
// for it, and a device without it says printing is unsupported. A build made with NIMBLETON_LINK_CUPS
// (a platform that links it in) fills the table when it is compiled.
struct CupsApi {
#define NIMBLETON_CUPS_MEMBER(f) decltype(&::f) f = nullptr;
    // Each pointer takes its type from the declaration in the CUPS headers, so calls through the
    // table are checked like direct ones. All stay null until loadCups() fills them.
    NIMBLETON_CUPS_FUNCTIONS(NIMBLETON_CUPS_MEMBER)
#undef NIMBLETON_CUPS_MEMBER
};

// The callback fills `api` through a reference, so the table has to outlive the returned load.
std::unique_ptr<LibraryLoad> loadCups(CupsApi& api, const std::vector<std::string>& names) {
#if NIMBLETON_LINK_CUPS
    (void)names;
    return std::make_unique<LibraryLoad>([&api](void*) {
#define NIMBLETON_CUPS_LINKED(f) api.f = &::f;
        NIMBLETON_CUPS_FUNCTIONS(NIMBLETON_CUPS_LINKED)
#undef NIMBLETON_CUPS_LINKED
        return true;
    });
#else
    return std::make_unique<LibraryLoad>(names, [&api](void* lib) {
        // One missing symbol fails the whole load, so after a successful one no pointer in the
        // table is null and callers need not check.
        bool all = true;
#define NIMBLETON_CUPS_LOOKUP(f)                                            \
    api.f = reinterpret_cast<decltype(&::f)>(LibraryLoad::symbol(lib, #f)); \
    all = all && api.f != nullptr;
        NIMBLETON_CUPS_FUNCTIONS(NIMBLETON_CUPS_LOOKUP)
#undef NIMBLETON_CUPS_LOOKUP
        return all;
    });
#endif
}

}  // namespace

std::vector<std::string> CupsPrinter::defaultLibraryNames() {
    return {"libcups.so.2", "libcups.so", "libcups.2.dylib"};
}

// ---- the base: one job, polled once a frame

struct Printer::Pending {
    Done done;
    Subscription tick;
};

Printer::~Printer() = default;

Printer::Picture Printer::Picture::of(const Raster& raster) {
    Picture p;
    p.width = raster.width();
    p.height = raster.height();
    p.rgb.resize(std::size_t(p.width) * p.height * 3);
    std::uint8_t* out = p.rgb.data();
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            std::uint32_t c = raster.pixel(x, y);
            std::uint32_t a = c >> 24;
            // Onto white paper.
            for (int shift : {16, 8, 0}) {
                // Rounded blend of straight (not premultiplied) alpha with white. Black at alpha
                // 128 gives (0 + 255 * 127 + 127) / 255 = 127; at alpha 0 any colour gives 255.
                std::uint32_t v = (c >> shift) & 0xFF;
                *out++ = std::uint8_t((v * a + 255 * (255 - a) + 127) / 255);
            }
        }
    return p;
}

Subscription Printer::print(const Raster& picture, const std::string& title, Done done) {
    if (pending_) {
        log("[Printer] a print job is under way already; this one is ignored");
        return {};
    }
    auto p = std::make_shared<Pending>();
    p->done = std::move(done);
    pending_ = p;
    // The picture is copied here, so the caller may change or drop its raster as soon as print()
    // returns.
    start(Picture::of(picture), title);
    // Subscribed only after start(), so step() cannot poll a job that has not begun.
    p->tick = run().clock().tick([this] { step(); });
    // The handle holds the job weakly: once the job is answered, or the printer is gone, the lock
    // fails and `this` is not touched. The comparison with pending_ keeps an old handle from
    // abandoning a later job.
    std::weak_ptr<Pending> weak = p;
    return Subscription([this, weak] {
        auto live = weak.lock();
        if (!live || live != pending_) return;
        abandon();
        pending_.reset();
    });
}

void Printer::step() {
    if (!pending_) return;
    Result r;
    if (!poll(r)) return;
    // The callback is taken out and the job cleared first, so busy() is already false inside
    // `done` and it may print again.
    Done done = std::move(pending_->done);
    pending_.reset();
    if (done) done(r);
}

// ---- CUPS

namespace {

Printer::Result failed(const std::string& what) {
    Printer::Result r;
    r.message = what;
    return r;
}

std::string lastCupsError(const CupsApi& api) {
    const char* s = api.cupsLastErrorString();
    return s && *s ? s : "unknown error";
}

// Owns what one job opens, so every way out closes it.
struct CupsJob {
    // The table must outlive the job, because the destructor calls through it.
    const CupsApi& api;
    cups_dest_t* dest = nullptr;
    http_t* http = nullptr;
    cups_dinfo_t* info = nullptr;
    ~CupsJob() {
        // Released in the reverse order of opening. A way out halfway leaves the later pointers
        // null, hence the checks.
        if (info) api.cupsFreeDestInfo(info);
        if (http) api.httpClose(http);
        if (dest) api.cupsFreeDests(1, dest);
    }
};

bool supports(const CupsJob& j, const char* option, const char* value) {
    const CupsApi& api = j.api;
    return api.cupsCheckDestSupported(j.http, j.dest, j.info, option, value) != 0;
}

// The lowest resolution of at least 150 dpi the printer takes for PWG raster (300 when it says none).
void pickResolution(const CupsJob& j, int& xdpi, int& ydpi) {
    const CupsApi& api = j.api;
    xdpi = ydpi = 300;
    // Without this attribute the 300 x 300 set above stands.
    ipp_attribute_t* a = api.cupsFindDestSupported(j.http, j.dest, j.info, "pwg-raster-document-resolution");
    if (!a) return;
    int best = 0, bestY = 0;
    for (int i = 0; i < api.ippGetCount(a); ++i) {
        int y = 0;
        ipp_res_t units;
        int x = api.ippGetResolution(a, i, &y, &units);
        // Per-centimetre values become dpi, cut to whole numbers: 118 per cm gives 299.
        if (units == IPP_RES_PER_CM) {
            x = int(x * 2.54);
            y = int(y * 2.54);
        }
        // Both axes must lie within 150 to 1200. Among those left the smallest x wins and y comes
        // along with it: from 100, 600 and 300 dpi the choice is 300.
        if (x < 150 || x > 1200 || y < 150 || y > 1200) continue;
        if (!best || x < best) {
            best = x;
            bestY = y;
        }
    }
    if (best) {
        xdpi = best;
        ydpi = bestY;
    }
}

// Where the picture lands on the page, in page pixels, and whether it is turned.
struct Placement {
    double x0, y0, w, h;
    bool turned;
};

Placement place(const Printer::Picture& pic, const cups_size_t& size, int pageW, int pageH, int xdpi,
                int ydpi) {
    // CUPS gives margins in hundredths of a millimetre, 2540 to the inch: 500 (5 mm) at 300 dpi is
    // about 59 pixels.
    double left = size.left * xdpi / 2540.0, right = size.right * xdpi / 2540.0;
    double top = size.top * ydpi / 2540.0, bottom = size.bottom * ydpi / 2540.0;
    // The floor of one pixel keeps the scale below positive even when the margins eat up the page.
    double aw = std::max(1.0, pageW - left - right), ah = std::max(1.0, pageH - top - bottom);
    // A wide picture on a tall page is turned, as a print dialog's automatic orientation does.
    bool turned = (pic.width > pic.height) != (aw > ah);
    double pw = turned ? pic.height : pic.width, ph = turned ? pic.width : pic.height;
    // The smaller ratio fits both sides. An 800 x 600 picture on a 2480 x 3508 page with 59-pixel
    // margins is turned to 600 x 800; the ratios are about 3.94 and 4.24, so it is scaled by 3.94
    // to about 2362 x 3149 and centred in the height left over.
    double s = std::min(aw / pw, ah / ph);
    double w = pw * s, h = ph * s;
    return {left + (aw - w) / 2, top + (ah - h) / 2, w, h, turned};
}

// Bilinear sample of the picture at (px, py) in picture pixels.
void sample(const Printer::Picture& pic, double px, double py, std::uint8_t out[3]) {
    // Pixel centres lie at .5, so px = 2.0 becomes 1.5 and mixes columns 1 and 2 equally. The
    // clamp repeats the border pixels instead of reading outside the picture.
    px = std::clamp(px - 0.5, 0.0, double(pic.width - 1));
    py = std::clamp(py - 0.5, 0.0, double(pic.height - 1));
    int x0 = int(px), y0 = int(py);
    // In the last column or row the second neighbour is the pixel itself.
    int x1 = std::min(x0 + 1, pic.width - 1), y1 = std::min(y0 + 1, pic.height - 1);
    double fx = px - x0, fy = py - y0;
    auto at = [&](int x, int y, int c) { return double(pic.rgb[(std::size_t(y) * pic.width + x) * 3 + c]); };
    for (int c = 0; c < 3; ++c) {
        double top = at(x0, y0, c) * (1 - fx) + at(x1, y0, c) * fx;
        double bot = at(x0, y1, c) * (1 - fx) + at(x1, y1, c) * fx;
        out[c] = std::uint8_t(std::lround(top * (1 - fy) + bot * fy));
    }
}

ssize_t writeToPrinter(void* ctx, unsigned char* buffer, size_t bytes) {
    // The context is the CupsJob given to cupsRasterOpenIO in sendRaster(); the raster library
    // calls this for its output, which goes straight into the open document. Returning -1 makes
    // the raster write fail.
    auto* j = static_cast<const CupsJob*>(ctx);
    return j->api.cupsWriteRequestData(j->http, reinterpret_cast<const char*>(buffer), bytes) ==
                   HTTP_STATUS_CONTINUE
               ? ssize_t(bytes)
               : -1;
}

// Sends the page as PWG raster, one row at a time. The document must have been started on the
// connection already, since the header and each row are written into it as they are made.
bool sendRaster(const CupsJob& j, const Printer::Picture& pic, const cups_size_t& size, bool color,
                std::string& error) {
    const CupsApi& api = j.api;
    int xdpi, ydpi;
    pickResolution(j, xdpi, ydpi);
    // Looked up by its PWG name first, then by its dimensions when the name is not known.
    pwg_media_t* media = api.pwgMediaForPWG(size.media);
    if (!media) media = api.pwgMediaForSize(size.width, size.length);
    if (!media) {
        error = "the printer's paper size is unknown";
        return false;
    }
    cups_page_header2_t header;
    if (!api.cupsRasterInitPWGHeader(&header, media, color ? "srgb_8" : "sgray_8", xdpi, ydpi, "one-sided",
                                     nullptr)) {
        error = std::string("cannot describe the page: ") + api.cupsRasterErrorString();
        return false;
    }
    cups_raster_t* ras =
        api.cupsRasterOpenIO(writeToPrinter, const_cast<CupsJob*>(&j), CUPS_RASTER_WRITE_PWG);
    if (!ras) {
        error = std::string("cannot write the page: ") + api.cupsRasterErrorString();
        return false;
    }
    bool ok = api.cupsRasterWriteHeader2(ras, &header) != 0;
    // The header, not the media size, decides the page's pixel count, so the rows match what the
    // printer was told to expect.
    int pageW = int(header.cupsWidth), pageH = int(header.cupsHeight);
    Placement at = place(pic, size, pageW, pageH, xdpi, ydpi);
    std::vector<std::uint8_t> row(header.cupsBytesPerLine);
    int channels = color ? 3 : 1;
    // The first failed write ends the loop through `ok`, and the stream is still closed below.
    for (int y = 0; ok && y < pageH; ++y) {
        // 0xFF is white in both the grey and the sRGB type, so margins and rows beside the picture
        // need no further work.
        std::fill(row.begin(), row.end(), 0xFF);
        // Rows and columns are tested at their pixel centres, relative to the picture's corner on
        // the page.
        double v = y + 0.5 - at.y0;
        if (v >= 0 && v < at.h) {
            // The first column is the one whose centre reaches the picture's left edge: x0 = 59.06
            // gives ceil(58.56) = 59, with its centre at 59.5. Both ends are held within the page
            // so that `row` is not overrun.
            int xs = std::max(0, int(std::ceil(at.x0 - 0.5))),
                xe = std::min(pageW, int(std::floor(at.x0 + at.w)));
            for (int x = xs; x < xe; ++x) {
                double u = x + 0.5 - at.x0;
                double px, py;
                // When turned, going down the page runs through the picture from right to left and
                // going across it from top to bottom, a quarter turn counter-clockwise.
                if (at.turned) {
                    // Landscape: the picture's top runs along the page's left edge.
                    px = (at.h - v) / at.h * pic.width;
                    py = u / at.w * pic.height;
                } else {
                    px = u / at.w * pic.width;
                    py = v / at.h * pic.height;
                }
                std::uint8_t c[3];
                sample(pic, px, py, c);
                if (color) {
                    std::memcpy(&row[std::size_t(x) * 3], c, 3);
                } else {
                    // Luma with weights that add up to 1000; the 500 rounds. Pure red gives (255 *
                    // 299 + 500) / 1000 = 76.
                    row[std::size_t(x) * channels] =
                        std::uint8_t((c[0] * 299 + c[1] * 587 + c[2] * 114 + 500) / 1000);
                }
            }
        }
        ok = api.cupsRasterWritePixels(ras, row.data(), header.cupsBytesPerLine) == header.cupsBytesPerLine;
    }
    api.cupsRasterClose(ras);
    if (!ok) error = "the page could not be sent: " + lastCupsError(api);
    return ok;
}

}  // namespace

Printer::Result CupsPrinter::printNow(const Options& o, const Picture& pic, const std::string& title,
                                      const std::vector<std::string>& libraryNames) {
    // The declaration order here matters: locals are destroyed in reverse, so the job closes its
    // handles while the library load and the table still exist.
    CupsApi api;
    auto load = loadCups(api, libraryNames);
    // Blocks until the library is open or has failed. Only this failure sets `unsupported`, which
    // poll() uses to write its log line.
    if (!load->wait()) {
        Result r = failed(std::string(kUnsupported) + " (libcups: " + load->failure() + ")");
        r.unsupported = true;
        return r;
    }
    // The service setting of libcups belongs to the calling thread.
    if (!o.server.empty()) api.cupsSetServer(o.server.c_str());
    CupsJob j{api};
    bool byAddress = o.destination.rfind("ipp://", 0) == 0 || o.destination.rfind("ipps://", 0) == 0;
    if (byAddress)
        j.dest = api.cupsGetDestWithURI(nullptr, o.destination.c_str());
    else
        j.dest = api.cupsGetNamedDest(CUPS_HTTP_DEFAULT,
                                      o.destination.empty() ? nullptr : o.destination.c_str(), nullptr);
    if (!j.dest)
        return failed(
            (o.destination.empty() ? std::string("no default printer") : "no printer " + o.destination) +
            ": " + lastCupsError(api));
    int cancel = 0;
    char resource[1024];
    // A printer named by its address is reached directly; a queue through the print service.
    j.http = api.cupsConnectDest(j.dest, byAddress ? CUPS_DEST_FLAGS_DEVICE : CUPS_DEST_FLAGS_NONE,
                                 o.timeoutMs, &cancel, resource, sizeof resource, nullptr, nullptr);
    if (!j.http) return failed("the printer cannot be reached: " + lastCupsError(api));
    // Milliseconds become seconds here: 10000 gives 10.0.
    api.httpSetTimeout(j.http, o.timeoutMs / 1000.0, nullptr, nullptr);
    j.info = api.cupsCopyDestInfo(j.http, j.dest);
    if (!j.info) return failed("the printer does not answer: " + lastCupsError(api));

    // PWG raster is preferred and JPEG comes second. A printer that takes PWG raster but neither
    // 8-bit sRGB nor 8-bit grey falls back to JPEG if it can.
    const char* format = nullptr;
    if (supports(j, "document-format", "image/pwg-raster"))
        format = "image/pwg-raster";
    else if (supports(j, "document-format", "image/jpeg"))
        format = "image/jpeg";
    if (!format) return failed("the printer takes neither PWG raster nor JPEG pictures");
    // Also decides between three bytes and one byte per pixel in sendRaster(); the JPEG path sends
    // colour regardless.
    bool color = supports(j, "pwg-raster-document-type", "srgb_8");
    if (!std::strcmp(format, "image/pwg-raster") && !color &&
        !supports(j, "pwg-raster-document-type", "sgray_8"))
        format = supports(j, "document-format", "image/jpeg") ? "image/jpeg" : nullptr;
    if (!format) return failed("the printer takes no 8-bit raster");

    cups_size_t size{};
    // When the printer names no default paper, A4 with 5 mm margins is assumed, in hundredths of a
    // millimetre.
    if (!api.cupsGetDestMediaDefault(j.http, j.dest, j.info, 0, &size)) {
        // `size` starts zeroed and the copy stops one byte short, so the name stays terminated.
        std::strncpy(size.media, "iso_a4_210x297mm", sizeof size.media - 1);
        size.width = 21000;
        size.length = 29700;
        size.left = size.right = size.top = size.bottom = 500;
    }

    Result r;
    // Fills in r.jobId, which the document below is attached to.
    ipp_status_t st = api.cupsCreateDestJob(j.http, j.dest, j.info, &r.jobId, title.c_str(), 0, nullptr);
    // Statuses up to this one mean the job was accepted, perhaps with some attributes ignored,
    // substituted or in conflict.
    if (st > IPP_STATUS_OK_CONFLICTING) return failed("the printer refused the job: " + lastCupsError(api));
    // The final 1 marks this as the job's last document.
    if (api.cupsStartDestDocument(j.http, j.dest, j.info, r.jobId, title.c_str(), format, 0, nullptr, 1) !=
        HTTP_STATUS_CONTINUE)
        return failed("the printer refused the picture: " + lastCupsError(api));
    std::string error;
    bool sent = false;
    if (!std::strcmp(format, "image/pwg-raster")) {
        sent = sendRaster(j, pic, size, color, error);
    } else {
        // The surface borrows pic.rgb without copying it; the pitch of width * 3 matches its
        // unpadded rows.
        SDL_Surface* s =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pic.rgb.data()), pic.width,
                                               pic.height, 24, pic.width * 3, SDL_PIXELFORMAT_RGB24);
        std::vector<std::uint8_t> jpeg = s ? JpegEncoder::encode(s, 90, &error) : std::vector<std::uint8_t>{};
        if (s) SDL_FreeSurface(s);
        sent = !jpeg.empty() && api.cupsWriteRequestData(j.http, reinterpret_cast<const char*>(jpeg.data()),
                                                         jpeg.size()) == HTTP_STATUS_CONTINUE;
        if (!sent) error = "the picture could not be sent: " + (error.empty() ? lastCupsError(api) : error);
    }
    // The document is finished even after a failed send, so that the request is brought to an end.
    // The sending error is then reported ahead of the finish status.
    ipp_status_t fin = api.cupsFinishDestDocument(j.http, j.dest, j.info);
    if (!sent) return failed(error);
    if (fin > IPP_STATUS_OK_CONFLICTING)
        return failed("the printer refused the picture: " + lastCupsError(api));
    r.ok = true;
    r.message = "job " + std::to_string(r.jobId) + " sent to " +
                std::string(j.dest->name ? j.dest->name : "the printer");
    return r;
}

CupsPrinter::CupsPrinter() { options_.destination = NIMBLETON_PRINTER; }

CupsPrinter::CupsPrinter(Options options) : options_(std::move(options)) {}

CupsPrinter::CupsPrinter(Options options, std::vector<std::string> libraryNames)
    : options_(std::move(options)), libraryNames_(std::move(libraryNames)) {}

CupsPrinter::~CupsPrinter() {
    // Destroying a thread that is still joinable ends the program, so the current worker and each
    // abandoned one are joined.
    if (worker_.joinable()) worker_.join();
    for (auto& t : abandoned_)
        if (t.joinable()) t.join();
}

void CupsPrinter::start(Picture picture, std::string title) {
    if (worker_.joinable()) worker_.join();
    work_ = std::make_shared<Work>();
    // The worker captures copies and a share of `work`, never `this`, so an abandoned job can run
    // on without touching the printer's members.
    worker_ = std::thread([work = work_, options = options_, names = libraryNames_, pic = std::move(picture),
                           title = std::move(title)] {
        work->result = printNow(options, pic, title, names);
        // The release store comes after the result is written and pairs with the acquire in
        // poll(), which makes the result readable on the frame thread.
        work->finished.store(true, std::memory_order_release);
    });
}

bool CupsPrinter::poll(Result& result) {
    if (!work_ || !work_->finished.load(std::memory_order_acquire)) return false;
    // Hardly waits: setting the flag is the last thing the worker does.
    worker_.join();
    result = work_->result;
    if (result.unsupported) log("[Printer] " + result.message);
    work_.reset();
    return true;
}

void CupsPrinter::abandon() {
    // The thread is set aside rather than joined, since joining could hold up the frame until the
    // network answers. Its Work lives on through the worker's own share and the result goes
    // unread.
    if (worker_.joinable()) abandoned_.push_back(std::move(worker_));
    work_.reset();
}

}  // namespace engine
