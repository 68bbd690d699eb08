#include "audio/kval/compressed_stream.h"

#include <algorithm>
#include <cmath>

namespace {
int64_t Frames(double seconds, int32_t rate)
{
    double frames = std::trunc(seconds * rate);
    if (!(frames == frames)) return 0;
    return static_cast<int64_t>(std::clamp(frames, -9.0e18, 9.0e18));
}
}  // namespace

void CompressedAudioStream::SetLooping(bool on)
{
    looping = on;
    RecheckEnded();
}

void CompressedAudioStream::SetLoopStartTime(double seconds)
{
    int64_t f = Frames(seconds, info.sampleRate);
    if (f >= totalFrames) f = std::max<int64_t>(totalFrames - 1, 0);
    else if (f < 0) f = 0;
    else if (f >= loopEnd) f = std::max<int64_t>(loopEnd - 1, 0);
    loopStart = f;
    RecheckEnded();
}

void CompressedAudioStream::SetLoopEndTime(double seconds)
{
    int64_t f = Frames(seconds, info.sampleRate);
    if (f == 0 || f > totalFrames) f = totalFrames;
    else if (f < 0) f = 1;
    else if (f <= loopStart) f = std::min(loopStart + 1, totalFrames);
    loopEnd = f;
    RecheckEnded();
}

void CompressedAudioStream::RecheckEnded()
{
    if (state == kStreamEnded && (position < totalFrames || (looping && InLoopRegion()))) state = kStreamOpen;
}
