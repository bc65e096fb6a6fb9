#include "platform/x11/FullscreenCoverRules.h"

namespace vek {

bool ScreenRect::intersects(const ScreenRect& other) const
{
    return width > 0 && height > 0 && other.width > 0 && other.height > 0 && x < other.x + other.width &&
           other.x < x + width && y < other.y + other.height && other.y < y + height;
}

bool FullscreenCoverRules::cover(bool enabled, const ActiveWindowFacts& active, const ScreenRect& overlay)
{
    const bool fullscreenOver =
        enabled && active.present && active.fullscreen && active.rect.intersects(overlay);
    // A manager that keeps no stacking list is taken to follow the standard's layers.
    const bool hides = m_covering || active.stacking != ActiveWindowFacts::Stacking::BelowOverlay;
    const bool covering = fullscreenOver && hides;
    if (covering != m_covering) {
        m_covering = covering;
        m_raisesThisSecond = 0;
        m_yielded = false;
    }
    return m_covering;
}

void FullscreenCoverRules::activeChanged()
{
    m_raisesThisSecond = 0;
    m_yielded = false;
}

bool FullscreenCoverRules::raiseAfter(const StackingChange& change, std::uint32_t surface,
                                      Clock::time_point now)
{
    if (!m_covering || m_yielded || surface == 0 || change.window == surface || change.overrideRedirect)
        return false;
    bool onTop = false;
    switch (change.kind) {
    case StackingChange::Kind::Restacked:
        // Only a window put directly above the copy hides it; moves anywhere below it change nothing.
        onTop = change.above == surface;
        break;
    case StackingChange::Kind::Mapped:
    case StackingChange::Kind::CirculatedTop:
        onTop = true;
        break;
    case StackingChange::Kind::CirculatedBottom:
        break;
    }
    if (!onTop)
        return false;
    if (now - m_secondStart >= std::chrono::seconds(1)) {
        m_secondStart = now;
        m_raisesThisSecond = 0;
    }
    if (++m_raisesThisSecond > kMaxRaisesPerSecond) {
        // Something keeps putting itself above the copy: let it, rather than match it raise for raise.
        m_yielded = true;
        return false;
    }
    return true;
}

} // namespace vek
