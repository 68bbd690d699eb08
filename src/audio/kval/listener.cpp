#include "audio/kval/listener.h"

#include "audio/kval/al_context.h"

void AudioListener::SetGain(float gain)
{
    m_gain = gain;
    kvalListenerf(KVAL_GAIN, gain);
    KVAL_CHECK("Setting listener gain", "SetGain");
}

void AudioListener::SetPosition(float x, float y, float z)
{
    m_data[0] = x;
    m_data[1] = y;
    m_data[2] = z;
}

void AudioListener::SetVelocity(float x, float y, float z)
{
    m_data[3] = x;
    m_data[4] = y;
    m_data[5] = z;
}

void AudioListener::SetOrientation(float fx, float fy, float fz, float ux, float uy, float uz)
{
    const float values[6] = {fx, fy, fz, ux, uy, uz};
    for (int i = 0; i < 6; ++i) m_data[6 + i] = values[i];
}

void AudioListener::Update()
{
    if (!kvalcGetCurrentContext()) return;
    kvalListener3f(KVAL_POSITION, m_data[0], m_data[1], m_data[2]);
    KVAL_CHECK("Setting listener position", "Update");
    kvalListener3f(KVAL_VELOCITY, m_data[3], m_data[4], m_data[5]);
    KVAL_CHECK("Setting listener velocity", "Update");
    kvalListenerfv(KVAL_ORIENTATION, m_data + 6);
    KVAL_CHECK("Setting listener orientation", "Update");
}
