// placeholder so the layer library is never empty
namespace korvale_cri_layer { int Anchor() { return 0; } }
