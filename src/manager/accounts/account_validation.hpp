#pragma once

#include "manager/accounts/records.hpp"
#include "manager/validation.hpp"

namespace brackwood {

ValidationResult validate_request(const CreateAccountRequest& request);
ValidationResult validate_request(const UpdateAccountRequest& request);

} // namespace brackwood
