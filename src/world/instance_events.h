// Performing object events: the handler that an object's event table files
// under (type, number) runs on a self and an other, while the running event
// (its type, number and the object that defined the handler) is kept for the
// handler's own calls (event_inherited) and restored after nested dispatch.
// Also the event stamp: each event phase takes a stamp, and instances made
// after it (their creation stamp is higher) sit that phase out.
#pragma once

#include <cstdint>

class CInstance;
class CObjectDef;

struct CurrentEvent {
    int32_t type = -1;
    int32_t number = -1;
    int32_t objectIndex = -1;  // the object whose handler runs
};

// Runs the handler of `object` for (type, number) on self and other; true
// also when the object has no such handler (nothing runs). Refused (false)
// without a current room; a Clean Up on an instance the room has not placed,
// or right after a suppressed script error; and, while a room change is
// pending, any event of an instance that neither is persistent nor sits in a
// persistent room, and any event but Create, Destroy, Alarm, Other and Pre
// Create of the rest (UI-space instances and `force` lift this). The 33rd
// nested call reports a recursion error and runs nothing; its caller goes on.
bool PerformEvent(CInstance* self, CInstance* other, CObjectDef* object, int32_t type, int32_t number,
                  bool force = false);
// The same with the self instance's own object.
bool Instance_PerformEvent(CInstance* self, CInstance* other, int32_t type, int32_t number);
// Every active instance of the current room, each as self and other.
void Instance_PerformEventAll(int32_t type, int32_t number);

const CurrentEvent& Event_Current();
// Makes `event` the running event (what event_type and event_number read
// while code runs outside an object's handler, such as a layer script) and
// returns the one it replaced, for the caller to put back.
CurrentEvent Event_Exchange(const CurrentEvent& event);
// How many PerformEvent calls are running, nested.
int32_t Event_Depth();

// The handler of the running event's object's parent, on self and other
// (the body of event_inherited). A running object without definition raises
// "Attempt to dispatch event on non-instance object".
void Event_Inherited(CInstance* self, CInstance* other);
bool Event_Perform(CInstance* self, CInstance* other, int32_t type, int32_t number);

// Takes a stamp for a phase: the counter's value, then the counter goes up.
int64_t Event_TakeStamp();
// Whether the instance takes part in a phase of that stamp: made before it,
// and not destroyed, deactivated or waiting to be destroyed.
bool Event_Passes(const CInstance* instance, int64_t stamp);
