#pragma once

#include <QtGlobal>
#include <utility>

// An owner's hold on something an issuer hands out in turns (room in a budget, a slot, a place in
// line), named by an id of the issuer's. Move-only: when the claim goes (or is reset), the issuer
// ends what it names (`Issuer::end(id)`), once. A claim must not outlive its issuer.
template <typename Issuer>
class Claim {
 public:
  Claim() = default;
  ~Claim() { reset(); }
  Claim(Claim&& other) noexcept : _issuer(std::exchange(other._issuer, nullptr)), _id(other._id) {}
  Claim& operator=(Claim&& other) noexcept {
    if (this != &other) {
      reset();
      _issuer = std::exchange(other._issuer, nullptr);
      _id = other._id;
    }
    return *this;
  }
  Claim(const Claim&) = delete;
  Claim& operator=(const Claim&) = delete;

  void reset() {
    if (Issuer* issuer = std::exchange(_issuer, nullptr)) issuer->end(_id);
  }
  explicit operator bool() const { return _issuer != nullptr; }

 private:
  friend Issuer;
  Claim(Issuer* issuer, quint64 id) : _issuer(issuer), _id(id) {}

  Issuer* _issuer = nullptr;
  quint64 _id = 0;
};
