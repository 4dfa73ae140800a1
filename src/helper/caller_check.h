#pragma once
// Who may ask the helper for what. A caller with the helper's own user id
// crosses no privilege boundary; any other needs polkit's yes for the
// method's action, asked with the caller's bus name as the subject.
//
// Every question goes out without waiting on the helper's main loop, so
// that a caller polkit keeps waiting (or a flood of refused calls) holds
// no thread and no other caller.
#include <gio/gio.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "helper/call_arguments.h"

typedef struct _PolkitAuthority PolkitAuthority;

class CCallerCheck {
public:
    // allowed, and the caller's user id as the bus daemon knows it.
    using Verdict = std::function<void(bool allowed, guint32 callerUid)>;

    explicit CCallerCheck(GDBusConnection* bus);
    ~CCallerCheck();
    CCallerCheck(const CCallerCheck&) = delete;
    CCallerCheck& operator=(const CCallerCheck&) = delete;

    // Asks, and runs the verdict on the main loop once the answer is in.
    void Check(const std::string& sender, HelperMethod method, Verdict verdict);

private:
    struct Question;
    static void OnCallerUid(GObject* source, GAsyncResult* result, gpointer question);
    static void OnAuthority(GObject* source, GAsyncResult* result, gpointer self);
    static void OnPolkitAnswer(GObject* source, GAsyncResult* result, gpointer question);
    // Questions in the order they came, and how many of them are out.
    struct Lane {
        std::deque<Question*> waiting;
        std::size_t asking = 0;
    };
    // Questions that may wait for an administrator go in a lane apart.
    Lane& LaneOf(HelperMethod method);
    // Starts the lane's waiting questions that may go out now.
    void Pump(Lane& lane);
    void AskPolkit(Question* question);
    void Finish(Question* question, bool allowed);

    GDBusConnection* bus_;
    // The bus bounds the replies one connection may await: questions past
    // a few wait in their lane.
    Lane lanes_[2];
    // Had once, on the first caller of another user.
    PolkitAuthority* authority_ = nullptr;
    bool authorityAsked_ = false;
    std::vector<Question*> waitingForAuthority_;
};
