// The process-wide table from record type to the function that reads that
// record into the definition being loaded. Filled once before the first
// load; the tag loops of movies and sprites look every record up here.
#pragma once

namespace swf
{

class movie_definition_sub;
class stream;

// Called with the record opened; whatever the loader leaves unread is
// skipped when the tag loop closes the record.
typedef void (*tag_loader_function)(stream* in, int tag_type, movie_definition_sub* m);

// Adds the pair without looking for an entry of that type.
void register_tag_loader(int tag_type, tag_loader_function lf);
// False, with *lf untouched, when the type has no entry.
bool get_tag_loader(int tag_type, tag_loader_function* lf);
bool is_tag_loaders_initialized();
void ensure_loaders_registered();
// Empties the table and frees its storage (shutdown, and the reset for tests).
void clears_tag_loaders();
// Entries in the table.
int get_tag_loader_count();

void end_loader(stream* in, int tag_type, movie_definition_sub* m);
void null_loader(stream* in, int tag_type, movie_definition_sub* m);

} // namespace swf
