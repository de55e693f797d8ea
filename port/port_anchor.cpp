namespace korvale_port_layer { int Anchor() { return 0; } }
