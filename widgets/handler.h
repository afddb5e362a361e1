#pragma once

#include <QObject>

#include <functional>
#include <type_traits>

class QWidget;

namespace widgets {

// Runs a handler. A failure that escapes it is shown in the standard error
// box over the owner's window, and the handler ends there: what it did before
// stays done and the program goes on. Returns whether it ran to its end.
bool runHandler(QObject* owner, const std::function<void()>& handler);

// Connects a signal to a handler method through runHandler. Arguments of the
// signal that the method does not take are dropped.
template <typename Sender, typename Signal, typename Receiver, typename Method>
QMetaObject::Connection connectHandler(Sender* sender, Signal signal, Receiver* receiver,
                                       Method method) {
    return QObject::connect(sender, signal, receiver, [receiver, method](const auto&... args) {
        runHandler(receiver, [&] {
            if constexpr (std::is_invocable_v<Method, Receiver*, decltype(args)...>)
                std::invoke(method, receiver, args...);
            else
                std::invoke(method, receiver);
        });
    });
}

} // namespace widgets
