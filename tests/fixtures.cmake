# Fixtures built in code (images, Zipcode part files); no test framework needed.
# Used by the tests, the benchmarks' data generator and the fuzz seeds.
if(NOT TARGET test_fixtures)
  add_library(test_fixtures STATIC
    ${PROJECT_SOURCE_DIR}/tests/container_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/g64_builder.cpp
    ${PROJECT_SOURCE_DIR}/tests/image_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/kind_fixture.cpp
    ${PROJECT_SOURCE_DIR}/tests/sample_images.cpp
    ${PROJECT_SOURCE_DIR}/tests/tap_builder.cpp
    ${PROJECT_SOURCE_DIR}/tests/zipcode_encoder.cpp)
  target_include_directories(test_fixtures PUBLIC ${PROJECT_SOURCE_DIR})
endif()
