// ZevezeRO's search index: instance names to dotted paths, answering a
// partial path by one name lookup and a walk over that name's few paths.
#include "fx/ZevezeRO.h"

#include <cstring>
#include <string>

using namespace swf;

namespace
{

// The path's non-empty instance names, outermost first. No depth or length
// bound: deep menus would otherwise be cut and never found whole.
ev_string dottedPath(character* ch)
{
    array<const ev_string*> names;
    for (character* c = ch; c; c = c->get_parent())
    {
        if (c->get_name().length() > 0)
            names.push_back(&c->get_name());
    }
    ev_string path;
    for (int i = names.size() - 1; i >= 0; --i)
    {
        path += names[i]->c_str();
        if (i > 0)
            path += '.';
    }
    return path;
}

// Whether the query's components occur in the path in order, each searched
// from where the one before ended, the last one ending the path.
bool pathMatches(const char* query, const char* path)
{
    const std::size_t pathLength = std::strlen(path);
    const char* from = path;
    const char* component = query;
    for (;;)
    {
        const char* dot = std::strchr(component, '.');
        if (!dot)
        {
            // The last component must close the path: look at the path's
            // end, not at its first occurrence, so "btnA" finds "btnA.btnA".
            const std::size_t length = std::strlen(component);
            const std::size_t rest = pathLength - static_cast<std::size_t>(from - path);
            return length <= rest && std::strcmp(path + pathLength - length, component) == 0;
        }
        const std::string part(component, static_cast<std::size_t>(dot - component));
        const char* found = std::strstr(from, part.c_str());
        if (!found)
            return false;
        from = found + part.size();
        component = dot + 1;
    }
}

} // namespace

ZevezeRO::SearchIndex::~SearchIndex()
{
    Clear();
}

void ZevezeRO::SearchIndex::Clear()
{
    for (auto it = m_names.begin(); it != m_names.end(); ++it)
        delete it->value;
    m_names.clear();
}

void ZevezeRO::SearchIndex::Init(ZevezeRO& owner)
{
    Clear();
    CharacterIterator& found = owner.FindCharacters(owner.GetContext(), nullptr, SEARCH_NAMED);
    for (int i = 0; i < found.size(); ++i)
    {
        character* ch = found[i];
        array<Entry>* list = nullptr;
        if (!m_names.get(ch->get_name(), &list))
        {
            list = new array<Entry>();
            m_names.add(ch->get_name(), list);
        }
        Entry entry;
        entry.character = ch;
        entry.path = dottedPath(ch);
        list->push_back(entry);
    }
}

character* ZevezeRO::SearchIndex::Find(const char* path)
{
    if (!path)
        return nullptr;
    const char* dot = std::strrchr(path, '.');
    const char* last = dot ? dot + 1 : path;
    array<Entry>* list = nullptr;
    if (!m_names.get(ev_string(last), &list))
        return nullptr;
    for (int i = 0; i < list->size(); ++i)
    {
        Entry& entry = (*list)[i];
        character* ch = entry.character.get_ptr();
        if (ch && pathMatches(path, entry.path.c_str()))
            return ch;
    }
    return nullptr;
}

ZevezeRO::SearchIndex& ZevezeRO::GetSearchIndex()
{
    m_searchIndex.Init(*this);
    return m_searchIndex;
}
