#pragma once

/** The editor's window: a 1 : 3 strip whose width the instance, its state blob
    and the startup settings remember.
*/
namespace EditorSize
{
inline constexpr int defaultWidth = 200;
inline constexpr int minWidth = 150;
inline constexpr int maxWidth = 600;
inline constexpr int heightPerWidth = 3;
} // namespace EditorSize
