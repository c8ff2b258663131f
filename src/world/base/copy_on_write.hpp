#pragma once

#include <memory>
#include <utility>

namespace cloudhop {

// A value that copies share until one of them changes it: a level's tiles
// are held once by the level as designed and by play's copy of it. Shared
// only between copies of the owner; a change through Edit never shows in
// another copy. Empty (a default T) until first set.
template <typename T>
class CopyOnWrite {
public:
    const T& operator*() const { return value_ ? *value_ : Empty(); }
    const T* operator->() const { return &**this; }
    // The value to change in place: this copy's own from now on.
    T& Edit() {
        if (!value_) {
            value_ = std::make_shared<T>();
        } else if (value_.use_count() > 1) {
            value_ = std::make_shared<T>(*value_);
        }
        return *value_;
    }
    void Set(T value) { value_ = std::make_shared<T>(std::move(value)); }

private:
    static const T& Empty() {
        static const T empty{};
        return empty;
    }
    std::shared_ptr<T> value_;
};

}  // namespace cloudhop
