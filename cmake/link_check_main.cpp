// Linked with one package's whole archive and the packages below it: the
// link fails when any of its objects needs a symbol defined above it.
int main() { return 0; }
