#include "helper/caller_check.h"

#include <polkit/polkit.h>
#include <unistd.h>

#include "base/step_log.h"

namespace {

// Questions out at once, far below the replies a system bus lets one
// connection await (128). Those that may wait for an administrator's
// password have their own few, so that dialogs left open never hold the
// questions that polkit answers at once.
constexpr std::size_t kMostQuestionsAsked = 16;
constexpr std::size_t kMostAdministratorQuestionsAsked = 4;

}  // namespace

struct CCallerCheck::Question {
    CCallerCheck* check;
    std::string sender;
    HelperMethod method;
    Verdict verdict;
    guint32 uid = 0;

    void Answer(bool allowed) { check->Finish(this, allowed); }
};

CCallerCheck::CCallerCheck(GDBusConnection* bus) : bus_(bus) {}

CCallerCheck::~CCallerCheck()
{
    for (Question* question : waitingForAuthority_)
        delete question;
    for (Lane& lane : lanes_)
        for (Question* question : lane.waiting)
            delete question;
    if (authority_)
        g_object_unref(authority_);
}

void CCallerCheck::Check(const std::string& sender, HelperMethod method, Verdict verdict)
{
    if (sender.empty()) {
        verdict(false, 0);
        return;
    }
    Lane& lane = LaneOf(method);
    lane.waiting.push_back(new Question{this, sender, method, std::move(verdict)});
    Pump(lane);
}

CCallerCheck::Lane& CCallerCheck::LaneOf(HelperMethod method)
{
    return lanes_[ActionAsksAdministrator(method) ? 1 : 0];
}

void CCallerCheck::Pump(Lane& lane)
{
    const std::size_t most = &lane == &lanes_[1] ? kMostAdministratorQuestionsAsked : kMostQuestionsAsked;
    while (lane.asking < most && !lane.waiting.empty()) {
        Question* question = lane.waiting.front();
        lane.waiting.pop_front();
        ++lane.asking;
        g_dbus_connection_call(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                               "GetConnectionUnixUser", g_variant_new("(s)", question->sender.c_str()),
                               G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &CCallerCheck::OnCallerUid,
                               question);
    }
}

void CCallerCheck::Finish(Question* question, bool allowed)
{
    Lane& lane = LaneOf(question->method);
    question->verdict(allowed, question->uid);
    delete question;
    --lane.asking;
    Pump(lane);
}

void CCallerCheck::OnCallerUid(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* question = static_cast<Question*>(data);
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
    // A caller the bus cannot name has already gone, or never was one.
    if (!reply) {
        question->Answer(false);
        return;
    }
    g_variant_get(reply, "(u)", &question->uid);
    g_variant_unref(reply);
    if (question->uid == ::geteuid()) {
        question->Answer(true);
        return;
    }
    CCallerCheck* check = question->check;
    if (check->authority_) {
        check->AskPolkit(question);
        return;
    }
    check->waitingForAuthority_.push_back(question);
    if (!check->authorityAsked_) {
        check->authorityAsked_ = true;
        polkit_authority_get_async(nullptr, &CCallerCheck::OnAuthority, check);
    }
}

void CCallerCheck::OnAuthority(GObject*, GAsyncResult* result, gpointer self)
{
    auto* check = static_cast<CCallerCheck*>(self);
    check->authority_ = polkit_authority_get_finish(result, nullptr);
    check->authorityAsked_ = false;
    std::vector<Question*> waiting;
    waiting.swap(check->waitingForAuthority_);
    for (Question* question : waiting) {
        if (check->authority_)
            check->AskPolkit(question);
        else
            question->Answer(false);
    }
}

void CCallerCheck::AskPolkit(Question* question)
{
    PolkitSubject* subject = polkit_system_bus_name_new(question->sender.c_str());
    const auto flags = ActionAsksAdministrator(question->method)
                           ? POLKIT_CHECK_AUTHORIZATION_FLAGS_ALLOW_USER_INTERACTION
                           : POLKIT_CHECK_AUTHORIZATION_FLAGS_NONE;
    polkit_authority_check_authorization(authority_, subject, ActionOf(question->method), nullptr, flags, nullptr,
                                         &CCallerCheck::OnPolkitAnswer, question);
    g_object_unref(subject);
}

void CCallerCheck::OnPolkitAnswer(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* question = static_cast<Question*>(data);
    GError* error = nullptr;
    PolkitAuthorizationResult* answer =
        polkit_authority_check_authorization_finish(POLKIT_AUTHORITY(source), result, &error);
    const bool allowed = answer && polkit_authorization_result_get_is_authorized(answer);
    if (answer)
        g_object_unref(answer);
    if (error) {
        LogStep(LogLevel::Warning, "caller-check", std::string("polkit could not be asked: ") + error->message,
                {{"NVX_ACTION", ActionOf(question->method)}, {"NVX_RESULT", "refused"}});
        g_error_free(error);
    }
    question->Answer(allowed);
}
