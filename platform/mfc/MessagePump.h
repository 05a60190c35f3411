#pragma once
// The window system's queue, as the application's own pump uses it.
#include <functional>

// Dispatches every message and input event waiting in the queue (posted
// messages, device changes, paints, clicks) and returns when it is empty.
void AfxPumpMessages();

// Queues a function to run on the window thread when the queue is next
// dispatched (by a pump or a modal loop); callable from any thread.
void AfxPostTask(std::function<void()> task);
