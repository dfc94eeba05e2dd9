// set_framegrabber_param and get_framegrabber_param.
#include "open_handle.h"

namespace velm::halconhost {
namespace {

// The texts stay the caller's: they live as long as the values.
Hcpar par_of(const Value& value) {
    Hcpar par{};
    if (const auto* number = std::get_if<int64_t>(&value)) {
        par.type = HACQ_PAR_INT;
        par.par.l = *number;
    } else if (const auto* number = std::get_if<double>(&value)) {
        par.type = HACQ_PAR_DOUBLE;
        par.par.d = *number;
    } else {
        par.type = HACQ_PAR_STRING;
        // This is a pointer into the string inside value, not a copy, so the Value must neither
        // change nor go away while the Hcpar is in use.
        par.par.s = std::get<std::string>(value).c_str();
    }
    return par;
}

// A type other than double or string is read as an integer, which matches the integer type that
// get_param gives each entry beforehand.
Value value_of(const Hcpar& par) {
    if (par.type == HACQ_PAR_DOUBLE)
        return par.par.d;
    if (par.type == HACQ_PAR_STRING)
        return std::string(par.par.s ? par.par.s : "");
    return par.par.l;
}

} // namespace

HAcqErr Host::set_param(Handle handle, const std::string& name, const std::vector<Value>& values) {
    std::shared_ptr<Open> open = find(handle);
    // The count is checked here because the values are copied into an array of fixed size below.
    if (!open || values.size() > HACQ_MAX_PARAM_VALUES)
        return HACQ_ERR_PARAMETER;
    std::shared_lock use(open->use);
    // Tested after the lock is taken, as a close may have run between find and the lock. The
    // shared lock is then held through the module's call, which keeps a close waiting until the
    // module has answered.
    if (open->closed)
        return HACQ_ERR_PARAMETER;
    Hcpar pars[HACQ_MAX_PARAM_VALUES] = {};
    for (size_t i = 0; i < values.size(); ++i)
        pars[i] = par_of(values[i]);
    HAcqProcRecord proc{"set_framegrabber_param"};
    return open->module->head().set_param(&proc, open->instance, name.c_str(), pars,
                                          int32_t(values.size()));
}

// The values are initialised (integers 0, none counted) before the module answers.
HAcqErr Host::get_param(Handle handle, const std::string& name, std::vector<Value>& values) {
    // Emptied before the first check, so that a failed call leaves no values of an earlier one
    // behind.
    values.clear();
    std::shared_ptr<Open> open = find(handle);
    if (!open)
        return HACQ_ERR_PARAMETER;
    std::shared_lock use(open->use);
    if (open->closed)
        return HACQ_ERR_PARAMETER;
    Hcpar pars[HACQ_MAX_PARAM_VALUES];
    for (Hcpar& par : pars)
        par = Hcpar{{0}, HACQ_PAR_INT};
    int32_t count = 0;
    HAcqProcRecord proc{"get_framegrabber_param"};
    const HAcqErr result =
        open->module->head().get_param(&proc, open->instance, name.c_str(), pars, &count);
    if (result != HACQ_OK)
        return result;
    // The module sets the count, so it is checked before it bounds the loop, which would otherwise
    // read beyond pars.
    if (count < 0 || count > HACQ_MAX_PARAM_VALUES)
        return HACQ_ERR_PARAMETER;
    // value_of copies texts into strings while the handle is still locked, so the caller's values
    // do not depend on the module's memory.
    for (int32_t i = 0; i < count; ++i)
        values.push_back(value_of(pars[i]));
    return HACQ_OK;
}

} // namespace velm::halconhost
