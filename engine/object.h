// Reference counting for every engine object: an intrusive count and a small owning handle.
// An object lives while at least one Ref (a parent node, an array, a field) holds it.
#pragma once

#include <concepts>
#include <cstddef>
#include <utility>
#include <vector>

namespace eng {

class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;

  void retain() const { ++refs_; }
  // Deletes the object when the last reference goes.
  void release() const {
    if (--refs_ == 0) delete this;
  }
  int refCount() const { return refs_; }

 private:
  mutable int refs_ = 0;
};

// Owning handle. Copying adds a reference; a default Ref is null.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) : p_(p) {
    if (p_) p_->retain();
  }
  Ref(const Ref& o) : Ref(o.p_) {}
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  // From a handle of a derived class only; a downcast is castRef's, checked.
  template <class U>
  requires std::convertible_to<U*, T*> Ref(const Ref<U>& o) : Ref(o.get()) {}
  ~Ref() { reset(); }

  Ref& operator=(Ref o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }
  void reset() {
    if (p_) std::exchange(p_, nullptr)->release();
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  operator T*() const { return p_; }

 private:
  T* p_ = nullptr;
};

// The object as a T when it is one, else null (the object keeps its other references).
template <class T, class U>
Ref<T> castRef(const Ref<U>& o) {
  return Ref<T>(dynamic_cast<T*>(o.get()));
}

template <class T, class... Args>
Ref<T> make(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

// A boxed integer, for arrays of hit points.
class Integer : public Object {
 public:
  explicit Integer(int v) : value(v) {}
  int value;
};

// An ordered array of objects of any kind; holding an object keeps it alive.
class ObjectArray : public Object {
 public:
  int count() const { return static_cast<int>(items_.size()); }
  bool empty() const { return items_.empty(); }
  Object* at(int i) const { return items_.at(static_cast<size_t>(i)).get(); }
  template <class T>
  T* atAs(int i) const {
    return dynamic_cast<T*>(at(i));
  }
  Object* last() const { return items_.empty() ? nullptr : items_.back().get(); }

  void add(Object* o) { items_.emplace_back(o); }
  void insert(int i, Object* o) { items_.emplace(items_.begin() + i, o); }
  void set(int i, Object* o) { items_.at(static_cast<size_t>(i)) = Ref<Object>(o); }
  void removeAt(int i) { items_.erase(items_.begin() + i); }
  // Removes the first occurrence; false when the object is not listed.
  bool remove(Object* o) {
    int i = indexOf(o);
    if (i < 0) return false;
    removeAt(i);
    return true;
  }
  int indexOf(const Object* o) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == o) return static_cast<int>(i);
    return -1;
  }
  bool contains(const Object* o) const { return indexOf(o) >= 0; }
  void clear() { items_.clear(); }

  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }

 private:
  std::vector<Ref<Object>> items_;
};

}  // namespace eng
