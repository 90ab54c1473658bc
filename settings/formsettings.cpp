/*
 * Equality of two sets of form values, member by member; a member added to FormSettings must be
 * compared here too.
 */
#include "settings/formsettings.h"

bool FormSettings::operator==(const FormSettings &o) const
{
    return includeKeywords == o.includeKeywords && includeSwitch == o.includeSwitch &&
           excludeKeywords == o.excludeKeywords && excludeSwitch == o.excludeSwitch &&
           sortId == o.sortId && categories == o.categories;
}
