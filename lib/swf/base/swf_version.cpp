// Placeholder translation unit so the player library exists before its sources.
namespace swf { int swfLibraryMarker = 0; }
