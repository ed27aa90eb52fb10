/*
 * Turns indices into an ABC block's tables into names, with null for an index out of range.
 * Multiname and namespace entries hold string-pool indices, so their lookups end in get_string,
 * which checks that second index as well.
 */
#include "as/abc_def.h"

namespace swf
{

const char* abc_def::get_string(int index) const
{
    if (index < 0 || index >= m_string.size())
        return nullptr;
    return m_string[index].c_str();
}

const char* abc_def::get_multiname_name(int index) const
{
    if (index < 0 || index >= m_multiname.size())
        return nullptr;
    return get_string(m_multiname[index].m_name);
}

const char* abc_def::get_namespace_name(int index) const
{
    if (index < 0 || index >= m_namespace.size())
        return nullptr;
    return get_string(m_namespace[index].m_name);
}

const char* abc_def::get_method_name(int index) const
{
    if (index < 0 || index >= m_method_name.size())
        return nullptr;
    return get_string(m_method_name[index]);
}

} // namespace swf
