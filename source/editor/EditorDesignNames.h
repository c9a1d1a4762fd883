#pragma once

#include <juce_core/juce_core.h>

// Names of the frame design's elements that the window draws or looks up. The designs are
// authored with these names; they are the contract between the window and its artwork.
namespace vdr::designnames
{
inline juce::String text (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }

inline constexpr const char* mainBackground = "主背景";
inline constexpr const char* parameterAreaBackground = "底部参数栏";
inline constexpr const char* modelLabelBox = "矩形";
inline constexpr const char* modelLabelText = "文字";
inline constexpr const char* modelArrowRight = "琴型切换按钮（右）";
inline constexpr const char* distanceSlider = "滑杆";
inline constexpr const char* distanceCaption = "距离文字";
inline constexpr const char* distanceNearLabel = "近文字";
inline constexpr const char* distanceFarLabel = "远文字";
inline constexpr const char* distanceValue = "距离文字 副本";
inline constexpr const char* topBar = "顶栏";
inline constexpr const char* bottomBar = "底栏";
inline constexpr const char* logoBox = "logo点击判定框";
inline constexpr const char* logo = "logo";
inline constexpr const char* presetFrame = "预设边框";
inline constexpr const char* presetName = "预设名称文字";
inline constexpr const char* presetLabel = "预设文字";
inline constexpr const char* aboutBackground = "关于界面背景";
inline constexpr const char* aboutCloseBox = "叉号点击判定框";
inline constexpr const char* aboutCloseCross = "返回叉号";
} // namespace vdr::designnames
