// main() of a program built on the class framework: the application object does the rest.
#include <afxwin.h>

int main(int argc, char** argv) {
    return AfxWinMain(argc, argv);
}
