// The property bag through which both control libraries keep their design-time properties.
// Keys match without regard to case, and a value equal to its default is not stored, so that a
// saved form only carries what the designer changed.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace tgx {

class PropertyBag {
  public:
    virtual ~PropertyBag() = default;

    // The stored value of `name`, or `defaultValue` when the bag has none.
    virtual QVariant readProperty(const QString& name, const QVariant& defaultValue) const = 0;

    // Stores `value` under `name`; a value equal to `defaultValue` removes the entry instead.
    virtual void writeProperty(const QString& name, const QVariant& value, const QVariant& defaultValue) = 0;
};

// A bag held in memory: what hosts use when they keep a control's properties themselves, and
// what tests inspect.
class MemoryPropertyBag : public PropertyBag {
  public:
    QVariant readProperty(const QString& name, const QVariant& defaultValue) const override {
        auto it = values_.constFind(name.toLower());
        return it == values_.constEnd() ? defaultValue : *it;
    }

    void writeProperty(const QString& name, const QVariant& value, const QVariant& defaultValue) override {
        if (value == defaultValue)
            values_.remove(name.toLower());
        else
            values_.insert(name.toLower(), value);
    }

    bool contains(const QString& name) const { return values_.contains(name.toLower()); }
    qsizetype size() const { return values_.size(); }
    void clear() { values_.clear(); }

  private:
    QMap<QString, QVariant> values_;
};

}  // namespace tgx
