#include "net/async/http_requests.h"

void HttpThreads_Reap() {}
