// How the secondary windows open: where their frames go, how a command brings one back, and
// Escape closing them. The placement works with and without a window manager: without one, Qt
// leaves a new window at 0,0 over the main window and nothing keeps a frame on the screen.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace duz::views {

// The top-left corner of a window frame of size `frame` that opens beside `owner` (global
// coordinates, both). When `keep_clear` is not empty and the screen has room, the frame goes
// beside it, where it covers none of it: to its right, left, below or above, in that order. Else
// the frame is centred on `owner`. Either way it is moved onto `available`; a frame larger than
// the screen keeps its top-left corner on it, so that its title and first columns stay seen.
QPoint placed_frame(QSize frame, const QRect& owner, const QRect& available, const QRect& keep_clear = {});

// Makes `window` a secondary window: the first time it is shown it is placed by placed_frame
// beside the window of its parent, on that window's screen; Escape closes it.
void manage_secondary_window(QWidget& window);
// A secondary window that opens keeps `widget` (a widget of another window, such as the grid that
// feeds it) in sight when the screen has room.
void keep_in_sight(QWidget& window, const QWidget& widget);

// Moves an already placed window's frame onto its screen's available area, centred on its parent
// window (for a popup that opens over the main window every time).
void centre_on_parent(QWidget& window);

// What a window's command does to the window it opens: shown (normal again when it was minimized,
// keeping it maximized when it was), raised and activated.
void bring_forward(QWidget& window);

}  // namespace duz::views
