namespace korvale_port_layer {
int Anchor() { return 0; }
}  // namespace korvale_port_layer
