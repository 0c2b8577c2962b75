#pragma once

#include <stdexcept>
#include <string>

namespace printables {

// Raised when an object is given a value of a type it cannot take over.
class AssignError : public std::runtime_error {
public:
    AssignError(const std::string& sourceClass, const std::string& targetClass)
        : std::runtime_error(sourceClass + " を " + targetClass + " に代入できません") {}
};

// Base of the value objects that layouts store and that take over each other's values.
class TPersistent {
public:
    virtual ~TPersistent() = default;
    virtual const char* ClassName() const = 0;
    // Takes over the values of `source`; a source of a type this object does not know raises
    // AssignError and leaves the object as it was.
    virtual void Assign(const TPersistent& source) { throw AssignError(source.ClassName(), ClassName()); }

protected:
    TPersistent() = default;
    TPersistent(const TPersistent&) = default;
    TPersistent& operator=(const TPersistent&) = default;
};

}  // namespace printables
