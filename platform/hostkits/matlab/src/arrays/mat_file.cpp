// The arrays as a level-5 MAT-file through libmatio.
#include "arrays.h"

#include <matio.h>

#include <filesystem>
#include <memory>

namespace velm::imaqhost {
namespace {

// Closes the file on every return path; unique_ptr skips the deleter for null, so a failed open is
// never closed.
struct MatCloser {
    void operator()(mat_t* mat) const { Mat_Close(mat); }
};
struct VarFree {
    void operator()(matvar_t* var) const { Mat_VarFree(var); }
};

// Replaces a variable of that name.
bool write_variable(mat_t* mat, const char* name, matio_classes class_type, matio_types data_type,
                    std::vector<size_t> dims, const void* data) {
    // Only the header is read, to see whether the name exists. The old variable must go first,
    // since writing appends and would leave two of that name.
    if (std::unique_ptr<matvar_t, VarFree>(Mat_VarReadInfo(mat, name)))
        Mat_VarDelete(mat, name);
    // The variable borrows the caller's data instead of copying it, so the data must outlive the
    // write, and freeing the variable leaves it alone.
    std::unique_ptr<matvar_t, VarFree> var(
        Mat_VarCreate(name, class_type, data_type, int(dims.size()), dims.data(),
                      const_cast<void*>(data), MAT_F_DONT_COPY_DATA));
    return var && Mat_VarWrite(mat, var.get(), MAT_COMPRESSION_NONE) == 0;
}

} // namespace

bool write_mat_file(const std::string& path, const std::string& name, const FrameArrays& arrays,
                    std::string& error) {
    // Checked before the file is touched, so an empty set neither creates nor alters one.
    if (arrays.count == 0) {
        error = "no frames to write";
        return false;
    }
    std::error_code ec;
    // Creating would empty an existing file, so that one is opened for update instead.
    std::unique_ptr<mat_t, MatCloser> mat(std::filesystem::exists(path, ec)
                                              ? Mat_Open(path.c_str(), MAT_ACC_RDWR)
                                              : Mat_CreateVer(path.c_str(), nullptr, MAT_FT_MAT5));
    if (!mat || Mat_GetVersion(mat.get()) != MAT_FT_MAT5) {
        error = "cannot write a level-5 MAT-file at " + path;
        return false;
    }
    const std::string times = name + "_times";
    // The dimensions follow the column-major layout of the arrays: two 640 x 480 frames give 480 x
    // 640 x 3 x 2, and their times a 2 x 1 column.
    if (!write_variable(mat.get(), name.c_str(), MAT_C_UINT8, MAT_T_UINT8,
                        {arrays.height, arrays.width, 3, arrays.count}, arrays.data.data()) ||
        !write_variable(mat.get(), times.c_str(), MAT_C_DOUBLE, MAT_T_DOUBLE, {arrays.count, 1},
                        arrays.times.data())) {
        error = "writing the variables of " + path + " failed";
        return false;
    }
    return true;
}

} // namespace velm::imaqhost
