// HTTP requests run on worker threads of their own and complete as
// asynchronous events. Only the reaper that the asynchronous step calls first
// exists so far: no request thread is ever started, so it has nothing to reap.
#pragma once

// Marks the contexts of finished request threads complete and starts waiting
// requests in their place.
void HttpThreads_Reap();
