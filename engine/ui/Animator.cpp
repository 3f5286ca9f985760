/*
 * Glides a RectTransform between named poses, and reads and writes those poses and their triggers
 * as data. Firing a trigger captures the rect's present pose as the start and stores the target as
 * an index into states; Update then turns elapsed time into a fraction and Apply blends the two.
 * Jumps take the same path with a fraction of 1. The start pose and the index must therefore be
 * set before Apply runs.
 */
#include "engine/ui/Animator.h"

#include "engine/data/Registry.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"

namespace haul {

namespace {
// Keys of an object value, each optional unless the caller says otherwise.
template <class T>
void ReadMember(const DataValue& v, const char* key, T& out, LoadContext& ctx) {
    ctx.EnterField(key);
    FieldCodec<T>::Read(v.Get(key), out, ctx);
    ctx.LeaveField();
}

void RequireObject(const DataValue& v, const char* shape, LoadContext& ctx) {
    if (!v.IsObject()) ctx.Fail(std::string("expected ") + shape + ", found " + v.Describe());
}

void WriteKey(const char* key, std::string& out, bool first = false) {
    if (!first) out += ", ";
    out += '"';
    out += key;
    out += "\": ";
}

// Smoothstep: 0 and 1 map to themselves and the slope is zero at both. For t = 0.25 it gives
// 0.0625 * 2.5 = 0.15625. It expects t within 0..1, which Apply ensures by clamping.
float EaseInOut(float t) {
    return t * t * (3 - 2 * t);
}
}  // namespace

void FieldCodec<AnimatorState>::Read(const DataValue& v, AnimatorState& out, LoadContext& ctx) {
    const char* shape = "a state {\"name\": ..., \"anchoredPosition\": [x, y]}";
    RequireObject(v, shape, ctx);
    if (!v.Has("name") || !v.Has("anchoredPosition")) ctx.Fail(std::string("expected ") + shape);
    AnimatorState s;
    ReadMember(v, "name", s.name, ctx);
    ReadMember(v, "anchoredPosition", s.anchoredPosition, ctx);
    if (v.Has("scale")) {
        ReadMember(v, "scale", s.scale, ctx);
        // The flag, not the value, marks the scale as set: [1, 1] in the data is animated to,
        // while a missing key leaves the rect's scale alone.
        s.hasScale = true;
    }
    if (v.Has("alpha")) {
        ReadMember(v, "alpha", s.alpha, ctx);
        s.hasAlpha = true;
    }
    // Filled in a local first, so keys absent from the data take the struct's defaults instead of
    // what out held before.
    out = std::move(s);
}

void FieldCodec<AnimatorState>::Write(const AnimatorState& v, std::string& out) {
    out += '{';
    WriteKey("name", out, true);
    FieldCodec<std::string>::Write(v.name, out);
    WriteKey("anchoredPosition", out);
    FieldCodec<Vec2>::Write(v.anchoredPosition, out);
    if (v.hasScale) {
        WriteKey("scale", out);
        FieldCodec<Vec2>::Write(v.scale, out);
    }
    if (v.hasAlpha) {
        WriteKey("alpha", out);
        FieldCodec<float>::Write(v.alpha, out);
    }
    out += '}';
}

void FieldCodec<AnimatorTransition>::Read(const DataValue& v, AnimatorTransition& out,
                                          LoadContext& ctx) {
    const char* shape = "a transition {\"trigger\": ..., \"to\": ..., \"duration\": seconds}";
    RequireObject(v, shape, ctx);
    if (!v.Has("trigger") || !v.Has("to")) ctx.Fail(std::string("expected ") + shape);
    AnimatorTransition t;
    ReadMember(v, "trigger", t.trigger, ctx);
    ReadMember(v, "to", t.to, ctx);
    if (v.Has("duration")) {
        ReadMember(v, "duration", t.duration, ctx);
        if (t.duration < 0) {
            // ReadMember has already left this field, so it is entered again to give the failure
            // its place.
            ctx.EnterField("duration");
            ctx.Fail("a duration cannot be negative");
        }
    }
    out = std::move(t);
}

void FieldCodec<AnimatorTransition>::Write(const AnimatorTransition& v, std::string& out) {
    out += '{';
    WriteKey("trigger", out, true);
    FieldCodec<std::string>::Write(v.trigger, out);
    WriteKey("to", out);
    FieldCodec<std::string>::Write(v.to, out);
    // Optional when read but written every time, so saved data does not depend on the default.
    WriteKey("duration", out);
    FieldCodec<float>::Write(v.duration, out);
    out += '}';
}

RectTransform* Animator::Animated() const {
    return GetComponent<RectTransform>();
}

const AnimatorState* Animator::FindState(std::string_view name) const {
    // With duplicate names the first state wins. The pointer is good only until states is changed.
    for (const AnimatorState& s : states)
        if (s.name == name) return &s;
    return nullptr;
}

void Animator::Awake() {
    // A bad target is only logged here; the transition stays in the list, and firing it logs the
    // error again.
    for (const AnimatorTransition& t : transitions)
        if (!FindState(t.to))
            Log::Error("Animator on '" + gameObject().Path() + "': trigger '" + t.trigger +
                       "' goes to an unknown state '" + t.to + "'");
    if (defaultState.empty()) return;
    if (const AnimatorState* s = FindState(defaultState))
        JumpTo(*s);
    else
        Log::Error("Animator on '" + gameObject().Path() + "': unknown default state '" +
                   defaultState + "'");
}

Animator::Pose Animator::CurrentPose(const RectTransform& rt) const {
    Vec3 s = rt.transform().localScale();
    return {rt.anchoredPosition, {s.x, s.y}, rt.alpha};
}

void Animator::SetTrigger(std::string_view trigger) {
    // The first transition with this trigger wins, whatever the current state is, since
    // transitions name no source state.
    auto it = std::find_if(transitions.begin(), transitions.end(),
                           [&](const AnimatorTransition& t) { return t.trigger == trigger; });
    const AnimatorState* to = it == transitions.end() ? nullptr : FindState(it->to);
    if (!to) {
        std::string message = "Animator on '" + gameObject().Path() + "': ";
        if (it == transitions.end()) {
            message += "unknown trigger '";
            message += trigger;
            message += "'";
        } else {
            message += "trigger '" + it->trigger + "' goes to an unknown state '" + it->to + "'";
        }
        Log::Error(message);
        return;
    }
    RectTransform* rt = Animated();
    if (!rt)
        throw NullReferenceError("Animator on '" + gameObject().Path() + "' has no RectTransform");
    // Nothing has been changed before this point, so a trigger that fails leaves a move already
    // under way running.
    current_ = to->name;
    // Kept as an index because a pointer would dangle if states reallocated during the move.
    toIndex_ = static_cast<int>(to - states.data());
    // Taken from the live rect, so a trigger fired halfway through another move carries on without
    // a jump.
    from_ = CurrentPose(*rt);
    duration_ = it->duration;
    elapsed_ = 0;
    moving_ = true;
    // A zero duration lands within this call instead of waiting for the next Update.
    if (duration_ <= 0) Apply(1);
}

void Animator::JumpTo(const AnimatorState& state) {
    current_ = state.name;
    toIndex_ = static_cast<int>(&state - states.data());
    if (RectTransform* rt = Animated()) from_ = CurrentPose(*rt);
    moving_ = true;
    Apply(1);
}

void Animator::Update() {
    if (!moving_) return;
    // With a duration of 0.25 and 0.1 seconds elapsed, Apply gets 0.4 and eases it to 0.16 * 2.2 =
    // 0.352 of the way.
    elapsed_ += Time::deltaTime();
    // A hair of slack, so a whole number of fixed steps lands exactly.
    Apply(elapsed_ + 1e-4f >= duration_ ? 1.0f : elapsed_ / duration_);
}

void Animator::Apply(float t) {
    RectTransform* rt = Animated();
    // states is public and may have shrunk since the index was stored, so it is checked on each
    // call; a lost target or rect ends the move.
    if (!rt || toIndex_ < 0 || toIndex_ >= static_cast<int>(states.size())) {
        moving_ = false;
        return;
    }
    const AnimatorState& to = states[static_cast<size_t>(toIndex_)];
    float e = EaseInOut(std::clamp(t, 0.0f, 1.0f));
    rt->anchoredPosition = from_.position + (to.anchoredPosition - from_.position) * e;
    if (to.hasScale) {
        Vec2 s = from_.scale + (to.scale - from_.scale) * e;
        // Poses hold only x and y, so the present z is passed back unchanged.
        rt->transform().SetLocalScale({s.x, s.y, rt->transform().localScale().z});
    }
    if (to.hasAlpha) rt->alpha = from_.alpha + (to.alpha - from_.alpha) * e;
    if (t >= 1) moving_ = false;
}

void Animator::Describe(TypeBuilder<Animator>& t) {
    t.Field("states", &Animator::states);
    t.Field("transitions", &Animator::transitions);
    t.Field("defaultState", &Animator::defaultState);
}

}  // namespace haul
