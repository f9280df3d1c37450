#pragma once

namespace MurelRender
{
/** While one exists, SIGINT and SIGTERM only note that they came: the render
    loop asks and stops, so that the temporary files are removed on the way
    out. The previous handlers come back when it goes.
*/
class Interruption
{
public:
    Interruption();
    ~Interruption();

    /** The signal that came (SIGINT or SIGTERM), or 0. Any thread may ask. */
    static int pending();

    /** "SIGINT" or "SIGTERM". */
    static const char* name (int signal);

    Interruption (const Interruption&) = delete;
    Interruption& operator= (const Interruption&) = delete;
};
} // namespace MurelRender
