#include "python/bridge/patchable.hpp"

#include <utility>

namespace brackwood::python {
namespace {

thread_local OriginalCall* innermost = nullptr;

} // namespace

Patches::~Patches()
{
    if (!wrapper_)
        return;
    const Lock lock;
    detach_instance(wrapper_.get());
}

void Patches::attach(py::handle wrapper)
{
    py::dict switches;
    for (auto* operation : operations_)
        switches[operation->name_] = py::cpp_function([operation](bool patched) { operation->set_patched(patched); });
    instance_dict(wrapper)["__patchable__"] = switches;
    wrapper_ = Shared(wrapper);
}

const Operation& Patches::operation(std::string_view name) const
{
    return **std::ranges::find(operations_, name, &Operation::name_);
}

Operation::Operation(Patches& owner, const char* name, std::vector<const std::type_info*> parameters, PatchCall call)
    : owner_(owner), name_(name), parameters_(std::move(parameters)), call_(call)
{
    owner.operations_.push_back(this);
}

bool Operation::is_original_call() const
{
    if (!innermost || !innermost->wrapper_.is(owner_.wrapper_.get()) || innermost->name_ != name_)
        return false;
    // Only the first call is the plugin's; if the operation calls itself, that is the launcher's.
    innermost->name_ = {};
    return true;
}

void Operation::set_patched(bool patched)
{
    if (!caller_)
        caller_ = Shared(imported("_brackwood.functions", "make_patch_caller")(
            owner_.wrapper_.get(), name_, option_layout(parameters_), call_ == PatchCall::by_name));
    patched_ = patched;
}

py::object Operation::invoke(const py::tuple& values) const
{
    return caller_.get()(values);
}

OriginalCall::OriginalCall(py::handle wrapper, std::string_view name)
    : wrapper_(wrapper), name_(name), outer_(std::exchange(innermost, this))
{}

OriginalCall::~OriginalCall()
{
    innermost = outer_;
}

} // namespace brackwood::python
