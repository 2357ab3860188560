#include "fake_variables.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

fake_variables *current_variables = nullptr;

EFI_STATUS EFIAPI get_variable_entry(const CHAR16 *name, const EFI_GUID *vendor,
                                     uint32_t *attributes, UINTN *size, void *data)
{
    return current_variables->get_variable(name, vendor, attributes, size, data);
}

} // namespace

fake_variables::fake_variables(fake_firmware &fw) : fw_(fw)
{
    if (current_variables) {
        fprintf(stderr, "fake_variables: only one instance at a time\n");
        abort();
    }
    current_variables = this;
    fw.system_table()->RuntimeServices->GetVariable = get_variable_entry;
}

fake_variables::~fake_variables()
{
    fw_.system_table()->RuntimeServices->GetVariable = nullptr;
    current_variables = nullptr;
}

void fake_variables::set(const std::u16string &name, const EFI_GUID &vendor,
                         std::vector<uint8_t> data, uint32_t attributes)
{
    variables_[name] = {vendor, std::move(data), attributes};
}

void fake_variables::fail(const std::u16string &name, EFI_STATUS status, bool after_writing)
{
    failures_[name] = {status, after_writing};
}

EFI_STATUS fake_variables::get_variable(const CHAR16 *name, const EFI_GUID *vendor,
                                        uint32_t *attributes, UINTN *size, void *data)
{
    EFI_STATUS status;
    if (fw_.enter(fake_service::get_variable, &status, (uintptr_t)name, (uintptr_t)vendor,
                  (uintptr_t)attributes, size ? *size : 0))
        return status;
    if (!name || !vendor || !size) {
        fw_.errors.push_back("GetVariable with bad arguments");
        return EFI_INVALID_PARAMETER;
    }
    std::u16string key(name);
    reads.push_back(key);
    auto failure = failures_.find(key);
    if (failure != failures_.end() && !failure->second.after_writing)
        return failure->second.status;
    auto it = variables_.find(key);
    if (it == variables_.end() || !(it->second.vendor == *vendor))
        return EFI_NOT_FOUND;
    const variable &v = it->second;
    if (*size < v.data.size()) {
        *size = v.data.size();
        return EFI_BUFFER_TOO_SMALL;
    }
    if (!data && !v.data.empty()) {
        fw_.errors.push_back("GetVariable without a data buffer");
        return EFI_INVALID_PARAMETER;
    }
    if (!v.data.empty())
        memcpy(data, v.data.data(), v.data.size());
    *size = v.data.size();
    if (attributes)
        *attributes = v.attributes;
    return failure != failures_.end() ? failure->second.status : EFI_SUCCESS;
}
