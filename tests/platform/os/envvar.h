/*
 * Overrides an environment variable for the lifetime of an object; an empty optional stands for an
 * unset variable, both as the new value and as the remembered one, so unset and empty are kept
 * apart.
 */
#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <optional>
#include <string>

// Sets an environment variable for one test and puts the old value back.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (qEnvironmentVariableIsSet(name)) {
            old_ = qgetenv(name).toStdString();
        }
        set(value);
    }
    ~EnvVar() { set(old_); }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    void set(const std::optional<std::string>& value) {
        if (value) {
            qputenv(name_, QByteArray::fromStdString(*value));
        } else {
            qunsetenv(name_);
        }
    }
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char* name_;
    std::optional<std::string> old_;
};
