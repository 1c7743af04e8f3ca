#pragma once

#include <cstdint>

// The status lamp is state as well as display: reply assembly and the console
// read it back to decide whether the link is alive. Colours are 0x00BBGGRR.
inline constexpr std::uint32_t LampBlack = 0x000000;
inline constexpr std::uint32_t LampGreen = 0x00FF00; // 65280
inline constexpr std::uint32_t LampRed = 0x0000FF;   // 255
inline constexpr std::uint32_t LampGrey = 0x808080;  // 8421504

class StatusLamp {
public:
    virtual ~StatusLamp() = default;
    virtual std::uint32_t colour() const = 0;
    virtual void setColour(std::uint32_t colour) = 0;
};

// A lamp that only holds its colour, for headless use and tests.
class PlainLamp final : public StatusLamp {
public:
    std::uint32_t colour() const override { return colour_; }
    void setColour(std::uint32_t colour) override { colour_ = colour; }

private:
    std::uint32_t colour_ = LampBlack;
};
