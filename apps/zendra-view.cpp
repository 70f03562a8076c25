// Placeholder: replaced by the window viewer.
int main() { return 1; }
