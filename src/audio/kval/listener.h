#pragma once
// What the game last said about the listener. The tick hands position,
// velocity and orientation to the current context; the gain goes at once.

class AudioListener {
public:
    float Gain() const { return m_gain; }
    void SetGain(float gain);
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    void SetOrientation(float facingX, float facingY, float facingZ, float upX, float upY, float upZ);
    // Position, velocity and orientation, the twelve values handed out in one piece.
    const float* Data() const { return m_data; }
    void Update();

private:
    // position 0..2, velocity 3..5, facing 6..8, up 9..11
    float m_data[12] = {0, 0, 0, 0, 0, 0, 0, 0, -1, 0, 1, 0};
    float m_gain = 1.0f;
};
