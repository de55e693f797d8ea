namespace korvale_game_layer { int Anchor() { return 0; } }
