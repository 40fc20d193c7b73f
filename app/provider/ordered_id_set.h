#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <algorithm>

// A set of texts that remembers the order in which its members were added (the ticked phones,
// in tick order).
class OrderedIdSet {
 public:
  OrderedIdSet() = default;
  OrderedIdSet(std::initializer_list<QString> ids) {
    for (const QString& id : ids) insert(id);
  }

  // Adds the id at the end unless it is a member; true when it was added.
  bool insert(const QString& id) {
    if (contains(id)) return false;
    _ids.append(id);
    return true;
  }
  // True when the id was a member.
  bool erase(const QString& id) { return _ids.removeOne(id); }
  void clear() { _ids.clear(); }

  bool contains(const QString& id) const { return _ids.contains(id); }
  bool isEmpty() const { return _ids.isEmpty(); }
  qsizetype size() const { return _ids.size(); }
  const QStringList& toList() const { return _ids; }
  QSet<QString> toSet() const { return QSet<QString>(_ids.begin(), _ids.end()); }
  auto begin() const { return _ids.begin(); }
  auto end() const { return _ids.end(); }

  // Same members, whatever their order.
  bool sameMembers(const OrderedIdSet& other) const { return toSet() == other.toSet(); }
  // Same members in the same order.
  bool operator==(const OrderedIdSet& other) const = default;

 private:
  QStringList _ids;
};
