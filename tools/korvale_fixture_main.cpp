// Command-line front of the fixture builder.
int main(int, char**) { return 0; }
