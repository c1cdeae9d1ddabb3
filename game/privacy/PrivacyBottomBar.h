#pragma once
// The notice bar at the foot of the screen: a short privacy message ending in a "Learn More" link, and an
// "Okay" button. The privacy controller owns one and shows it through EUzone; "Learn More" opens the
// privacy text screen, "Okay" stores the agreement and hides the bar.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Subscription.h"
#include "engine/display/MovieClip.h"
#include "engine/display/Sprite.h"
#include "engine/net/HttpRequest.h"
#include "engine/text/TextField.h"

namespace nimbleton {

class PrivacyBottomBar : public engine::Sprite {
public:
    static constexpr double WIDTH_MARGIN = 0;
    static constexpr double DEFAULT_HEIGHT = 200;
    static constexpr const char* DEFAULT_MESSAGE =
        "Privacy Policy and Terms of Service. Click on Learn More to know your options.";
    static constexpr const char* DEFAULT_LEARN_MORE = "Learn More";
    static constexpr const char* LINK_EVENT = "hndShowPrivacy";

    PrivacyBottomBar();
    ~PrivacyBottomBar() override;

    // The bar's art (McPrivacyBottomBar) and its parts.
    engine::MovieClipPtr art;
    engine::DisplayObjectPtr bg;
    engine::TextFieldPtr txt;
    engine::DisplayObjectPtr link;
    engine::DisplayObjectPtr btnOk;
    engine::TextFieldPtr btnOkLabel;  // btnOk.txt.txt

    double barHeight = DEFAULT_HEIGHT;
    double screenHeight = 0;
    std::string message = DEFAULT_MESSAGE;
    std::string learnMore = DEFAULT_LEARN_MORE;
    std::string learnMoreLink;
    std::uint32_t linkColor = 0xFF9715;

    // Set by the controller: show the privacy text screen on a container's screen, and the "Okay" press.
    std::function<void(const std::shared_ptr<engine::DisplayObjectContainer>&)> showPrivacyFun;
    std::function<void()> okayFun;

    // Puts the bar on top of everything at the foot of the container's screen.
    void show(const std::shared_ptr<engine::DisplayObjectContainer>& container, double height = 150,
              const std::string& newMessage = "", const std::string& newLearnMore = "",
              const std::string& newLearnMoreLink = "", const std::string& btnOkText = "Okay");
    // Lays the bar out for a height H in design units.
    void setBarHeight(double h);

    // "Learn More" and "Okay", as a press does them.
    void learnMoreClick();
    void okayClick();

    // Fits a text into a field: bold, the largest size from startSize down (the field format's size when
    // none is given) at which it takes at most maxLines lines and fits the field's box, with line breaks
    // put in where it is too wide. The field keeps the fitted text and is moved so that its text is
    // centred on half its height. Returns the size found.
    static double fitText(engine::TextField& tf, const std::string& text, int maxLines,
                          std::optional<double> startSize);
    // Lines of the field's text at the box width, breaking it at its last space where too wide (a text
    // without a space loses its last character to the break and counts 1000 lines more). The field keeps
    // the rebuilt text.
    static int countLines(engine::TextField& tf, double widthFactor);
    // 1.1 for fields drawn squeezed to 75 % or 80 % of their height's scale, else 1.
    static double widthFactorOf(const engine::TextField& tf);

private:
    void onLinkEvent(engine::Event& e);
    void placeLinkArea(int firstChar, int chars);

    engine::Subscriptions listeners_;
    engine::Subscription learnMoreRequest_;
};

using PrivacyBottomBarPtr = std::shared_ptr<PrivacyBottomBar>;

}  // namespace nimbleton
