/* Takes the server program's place in the packaging rules' check; it is never shipped. */
int main(void) { return 0; }
