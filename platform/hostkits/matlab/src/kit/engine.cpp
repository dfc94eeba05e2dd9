// A video input object's source, properties and their sets.
#include "adaptor_manager.h"

#include <algorithm>
#include <cstring>

namespace velm::imaqkit {

Engine::Engine(const DeviceInfo& device, std::string format_name)
    : device_(device), format_name_(std::move(format_name)) {}

Engine::~Engine() = default;

// The lock covers the reading of manager_ only and is released before the caller uses the adaptor,
// so the adaptor can call back into the engine.
kit::IAdaptor* Engine::adaptor() const {
    std::lock_guard guard(lock_);
    return manager_ ? manager_->adaptor() : nullptr;
}

int Engine::getNumberOfProperties() const {
    return int(added_.size());
}

// The index counts added properties in the order of their addition; a property that was created
// but not added has no index.
int Engine::getPropertyIdentifier(int index) const {
    if (index < 0 || size_t(index) >= added_.size())
        return -1;
    return added_[size_t(index)]->identifier();
}

// Takes listeners only for a property that has been added. On success the property owns the
// listener and deletes it in its destructor; on false it stays with the caller.
bool Engine::addPostSetListener(int identifier, kit::IPropPostSetListener* listener) {
    Property* property = find(identifier);
    if (!property || !listener || !property->added_)
        return false;
    property->listeners_.push_back(listener);
    return true;
}

// The property is owned by created_ at once, but set_property() refuses it until addProperty() has
// run. A name is taken as soon as it is created, added or not.
kit::IPropInfo* Engine::createEnumProperty(const char* name, const char* defaultName,
                                           int defaultValue) {
    if (!name || !defaultName || find(name))
        return nullptr;
    // Identifiers count from 1 in the order of creation: with two properties created, the next
    // gets 3.
    const int identifier = int(created_.size()) + 1;
    return created_
        .emplace_back(std::make_unique<Property>(identifier, name, defaultName, defaultValue))
        .get();
}

// The values are closed once the property is added. Both name and number must be new, and the
// default is already among them, so adding it again returns false.
bool Engine::addEnumValue(kit::IPropInfo* property, const char* name, int value) {
    Property* own = this->own(property);
    if (!own || !name || own->added_)
        return false;
    for (const Property::Value& v : own->values_)
        if (v.value == value || v.name == name)
            return false;
    own->values_.push_back({name, value});
    return true;
}

bool Engine::setPropReadOnly(kit::IPropInfo* property, const char* mode) {
    Property* own = this->own(property);
    if (!own || !mode)
        return false;
    const struct {
        const char* name;
        ReadOnly mode;
    } modes[] = {{"never", ReadOnly::never},
                 {"whileRunning", ReadOnly::while_running},
                 {"always", ReadOnly::always}};
    for (const auto& m : modes)
        if (std::strcmp(mode, m.name) == 0) {
            // Unlike the values, the mode can still be changed after the property is added.
            own->read_only_ = m.mode;
            return true;
        }
    return false;
}

// No flags are defined.
bool Engine::addProperty(kit::IPropInfo* property, int flags) {
    // own() matches by address against created_, so a property made by another engine is refused
    // here.
    Property* own = this->own(property);
    if (!own || own->added_ || flags != 0)
        return false;
    own->added_ = true;
    added_.push_back(own);
    return true;
}

bool Engine::addAdaptorSource(const char* name, int identifier) {
    if (!name)
        return false;
    for (const Source& s : sources_)
        if (s.name == name)
            return false;
    sources_.push_back({name, identifier});
    return true;
}

std::vector<const Property*> Engine::properties() const {
    return {added_.begin(), added_.end()};
}

// Also finds a property that was created but not yet added, which properties() leaves out.
const Property* Engine::property(std::string_view name) const {
    return find(name);
}

// The checks run in a fixed order: an unknown value is reported as such even when the property is
// read-only.
Engine::SetResult Engine::set_property(std::string_view name, std::string_view value) {
    Property* property = find(name);
    if (!property || !property->added_)
        return SetResult::unknown_property;
    const Property::Value* v = property->find_value(value);
    if (!v)
        return SetResult::unknown_value;
    // running() takes and releases the engine's lock by itself, so no lock is held when the
    // listeners are called below.
    if (property->read_only_ == ReadOnly::always ||
        (property->read_only_ == ReadOnly::while_running && running()))
        return SetResult::read_only;
    // The value is stored before the listeners run, so one that reads the property finds the new
    // value.
    property->value_ = v->value;
    notify(*property, v->value);
    return SetResult::done;
}

// Tells the listeners a value without storing it, and checks neither the property's values nor its
// read-only mode.
bool Engine::notify_listeners(std::string_view name, int value) {
    Property* property = find(name);
    if (!property || !property->added_)
        return false;
    notify(*property, value);
    return true;
}

// Listeners run on the caller's thread with no lock of the engine held: they may stop and start
// the acquisition.
void Engine::notify(Property& property, int value) {
    // Listeners get a pointer to this local, which is gone when notify() returns; one that needs
    // the value later must copy it.
    int32_t new_value = value;
    for (kit::IPropPostSetListener* listener : property.listeners_)
        listener->notify(&property, &new_value);
}

// Names match exactly here, case included, while find_value() is more lenient with the names of
// values.
Property* Engine::find(std::string_view name) const {
    for (const auto& p : created_)
        if (p->name() == name)
            return p.get();
    return nullptr;
}

Property* Engine::find(int identifier) const {
    for (const auto& p : created_)
        if (p->identifier() == identifier)
            return p.get();
    return nullptr;
}

Property* Engine::own(kit::IPropInfo* property) const {
    for (const auto& p : created_)
        if (p.get() == property)
            return p.get();
    return nullptr;
}

} // namespace velm::imaqkit
