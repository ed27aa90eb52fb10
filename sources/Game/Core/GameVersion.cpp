// Placeholder translation unit so the game library exists before its sources.
namespace game_detail { int gameLibraryMarker = 0; }
