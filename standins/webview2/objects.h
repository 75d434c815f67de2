// The stand-in runtime's COM objects: the environment, the controller, the web view with its
// settings, and the arguments of its events. Each counts its references as the runtime's do;
// one released to zero is poisoned, never freed, so that any later call through it stops the
// process with "use-after-release" in the journal. Every object of the program's that the
// stand-in is handed (a completion or event handler) it holds with a reference of its own and
// releases when done; one handed over with no reference left is a use after release too.
#pragma once

#include <string>

#include "sdk/webview2/webview2.h"
#include "standins/webview2/control.h"

namespace standin {

// A new environment for the program, with one reference for the caller.
ICoreWebView2Environment* makeEnvironment(const std::string& userDataFolder);

// Objects of the stand-in that still have references, and objects of the program's that it
// still holds.
int liveObjects();
int heldObjects();

// Holds a program's object with a reference of its own, checking that the program still held
// one when it handed the object over.
template <class T>
class Held {
 public:
  Held() = default;
  Held(T* object, std::string what);
  Held(const Held& other) : Held(other.object_, other.what_) {}
  Held& operator=(const Held&) = delete;
  ~Held() { reset(); }
  T* get() const { return object_; }
  void reset();

 private:
  T* object_ = nullptr;
  std::string what_;
};

void countHeld(int change);

template <class T>
Held<T>::Held(T* object, std::string what) : object_(object), what_(std::move(what)) {
  if (!object_) return;
  // A program holding the object has at least one reference: with ours there are two.
  if (object_->AddRef() < 2) usedAfterRelease(what_ + " handed over after its last release");
  countHeld(1);
}

template <class T>
void Held<T>::reset() {
  if (T* object = object_) {
    object_ = nullptr;
    countHeld(-1);
    object->Release();
  }
}

}  // namespace standin
