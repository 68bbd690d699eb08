// The sprite animation step of an instance, run once per step by the frame.
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "assets/sprite.h"
#include "world/instance_events.h"
#include "world/object_def.h"

void CInstance::AnimateStep()
{
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    // A sprite played by a sequence's frames track follows the sequence head,
    // which the sequences move on; the image index is theirs to set.
    if (sprite != nullptr && sprite->m_framesTrackKeyCount > 0) return;

    if (sprite == nullptr) {
        m_imageIndex += m_imageSpeed;
        return;
    }
    if (sprite->m_playbackSpeedType == SPRITE_SPEED_PER_SECOND) {
        const double gameSpeed = GC_GameSpeedFPS();
        if (gameSpeed != 0.0)
            m_imageIndex += static_cast<float>(m_imageSpeed * sprite->m_playbackSpeed / gameSpeed);
    } else {
        m_imageIndex += m_imageSpeed * sprite->m_playbackSpeed;
    }

    // A sprite without frames has no end to reach.
    const auto frames = static_cast<float>(GetImageNumber());
    if (frames <= 0.0f) return;
    if (m_imageIndex >= frames) {
        m_imageIndex -= frames;
        m_pendingImageAdvance += frames;
        Instance_PerformEvent(this, this, EVENT_OTHER, EVENT_OTHER_ANIMATION_END);
    } else if (m_imageIndex < 0.0f) {
        m_imageIndex += frames;
        m_pendingImageAdvance -= frames;
        Instance_PerformEvent(this, this, EVENT_OTHER, EVENT_OTHER_ANIMATION_END);
    }
}
