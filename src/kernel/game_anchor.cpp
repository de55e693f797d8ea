namespace korvale_game_layer {
int Anchor() { return 0; }
}  // namespace korvale_game_layer
