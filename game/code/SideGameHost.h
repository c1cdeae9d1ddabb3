#pragma once
// What the side games SGame2 and SGame3 need of the treatment game that opened them (Game2 and
// Game3): the count of a finished part and, for SGame2, the countdown shown again on closing.
// Game2 and Game3 implement it and register themselves as the host the side games report to, which
// stands for their class-wide `instanse`.
#include <memory>

namespace nimbleton {

class SideGameHost {
public:
    virtual ~SideGameHost() = default;
    // A part of the treatment game is complete; the side games pass true.
    virtual void addCount(bool sign) = 0;
    // Shows the countdown again (Game2 stops refreshing it while its side game is open).
    virtual void upDateTimer() {}

    // Game2.instanse and Game3.instanse as their side games see them. Held weakly: a host that is
    // gone is simply not told.
    static std::weak_ptr<SideGameHost>& game2();
    static std::weak_ptr<SideGameHost>& game3();
};

}  // namespace nimbleton
